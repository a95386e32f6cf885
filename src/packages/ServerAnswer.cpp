/*
 * Turns a body into JSON without throwing: a body nested too deep and a malformed one both come
 * back discarded, so one is_discarded() test covers both.
 */
#include "packages/ServerAnswer.h"

#include "engine/Log.h"
#include "storage/ZRJsonParser.h"

ServerAnswer::Json ServerAnswer::Parse(std::string_view body, std::string_view request)
{
    if (!ZRJsonParser::NestingWithin(body, ZRJsonParser::kMaxNesting)) {
        engine::Log::Error("the answer of {} is nested deeper than {} levels; it is not the promised JSON", request,
                           ZRJsonParser::kMaxNesting);
        return Json::value_t::discarded;
    }
    return Json::parse(body, nullptr, false);
}
