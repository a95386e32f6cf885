/*
 * Push takes one character at a time, collects in stringBuilder and hands the text over at the
 * closing brace.
 */
#include "device/BraceFramer.h"

BraceFramer::Result BraceFramer::Push(char ch, std::string& frame)
{
    if (ch == '{') {
        _buffer_check = true;
    } else if (ch != '}' && !_buffer_check) {
        return Result::None;
    }
    Result result = Result::None;
    // With 4096 bytes stored, the next character discards them, even a closing brace; an opening
    // brace also starts the new frame, though Dropped is returned.
    if (stringBuilder.size() >= kMaxFrameBytes) {
        Clear();
        result = Result::Dropped;
        if (ch != '{') {
            return result;
        }
        _buffer_check = true;
    }
    stringBuilder.push_back(ch);
    if (ch != '}') {
        return result;
    }
    // A "}" ends the frame, also one that came outside a frame.
    _buffer_check = false;
    frame.clear();
    frame.swap(stringBuilder);
    return Result::Frame;
}

void BraceFramer::Clear()
{
    stringBuilder.clear();
    _buffer_check = false;
}
