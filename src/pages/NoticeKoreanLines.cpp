/*
 * Finds fixed English popup sentences in a text and answers with their Korean lines. For turns
 * away a text in which HoldsKorean finds Hangul, then walks the others from line start to line
 * start, trying kLines at each. A match adds its Korean line and moves the walk past the whole
 * sentence; a line that matches nothing is skipped, so a text without a known sentence gives an
 * empty string.
 */
#include "pages/NoticeKoreanLines.h"

#include <array>
#include <cstdint>

namespace {

struct Line {
    std::string_view english;  // found at the start of a line of the text
    std::string_view korean;
};

// The English as the popups show it, line breaks included, so that a sentence is only found
// where an opener put it.
constexpr std::array<Line, 18> kLines{{
    {"COULD NOT CONNECT\nTO SERVER.", "서버에 연결할 수 없습니다."},
    {"IT CANNOT\nBE INSTALLED.", "설치할 수 없습니다."},
    {"UPDATE CHECK?", "업데이트를 확인하시겠습니까?"},
    {"FACTORY RESET?", "공장 초기화를 진행하시겠습니까?"},
    {"SETTING RESET?", "설정을 초기화하시겠습니까?"},
    {"(THE SETTINGS ARE SAVED\nAS INITIAL VALUES.)", "(설정은 초기값으로 저장됩니다.)"},
    {"UNINSTALL\n", "이 콘텐츠를 삭제하시겠습니까?"},
    {"INSTALL\n", "이 콘텐츠를 설치하시겠습니까?"},
    {"THERE ARE UPDATES.\nPLEASE REFER TO THE HOMEPAGE FOR PATCH CONTENTS.\nWANT TO UPDATE?",
     "새 업데이트가 있습니다. 변경 내용은 홈페이지를 참고하십시오. 업데이트하시겠습니까?"},
    {"THERE IS NO LIST OF UPDATES.", "업데이트할 항목이 없습니다."},
    {"DOWNLOAD AND UPDATE\nIS COMPLETE.", "다운로드와 업데이트가 완료되었습니다."},
    {"DOWNLOAD AND\nUPDATE IS COMPLETE.\nI DOWNLOADED\nTHE LAUNCHER UPDATE FILE.\nTHE NEXT TIME THE VLX IS TURNED "
     "ON,\nTHE LAUNCHER UPDATE PROCEEDS.\n(IF YOU WANT TO UPDATE THE LAUNCHER IMMEDIATELY,\nSELECT CLOSE AND TURN THE "
     "VLX OFF AND ON)",
     "다운로드와 업데이트가 완료되었습니다. 런처 업데이트 파일을 받았으며, 다음에 VLX를 켤 때 런처가 업데이트됩니다. "
     "(바로 업데이트하려면 닫기를 누르고 VLX를 껐다 켜십시오.)"},
    {"DOWNLOAD COMPLETE.\nTHE UPDATE WILL PROCEED ON THE NEXT BOOT.",
     "다운로드가 완료되었습니다. 다음 부팅 때 업데이트가 진행됩니다."},
    {"FACTORY RESET COMPLETE.", "공장 초기화가 완료되었습니다."},
    {"THE BASIC CONTENTS\nWERE NOT FOUND.", "기본 콘텐츠를 찾을 수 없습니다."},
    {"THE BASIC CONTENTS\nCOULD NOT BE COPIED.", "기본 콘텐츠를 복사하지 못했습니다."},
    {"SOME CONTENTS\nCOULD NOT BE INSTALLED.", "일부 콘텐츠를 설치하지 못했습니다."},
    {"NOT ENOUGH STORAGE SPACE\nFOR THE DOWNLOAD.", "저장 공간이 부족하여 다운로드할 수 없습니다."},
}};

// Hangul syllables and jamo, in UTF-8.
bool HoldsKorean(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length, so the walk steps over whole sequences. Only three-byte
        // ones are decoded, because the ranges below all lie between U+0800 and U+FFFF.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (length == 3 && i + 2 < text.size()) {
            const auto second = static_cast<std::uint8_t>(text[i + 1]);
            const auto third = static_cast<std::uint8_t>(text[i + 2]);
            // Joins the low 4 bits of the lead with 6 bits of each following byte: EA B0 80 gives
            // A000 + C00 + 0 = AC00, the first Hangul syllable.
            const char32_t point =
                (char32_t{lead} & 0x0F) << 12 | (char32_t{second} & 0x3F) << 6 | (char32_t{third} & 0x3F);
            if ((point >= 0x1100 && point <= 0x11FF) || (point >= 0x3130 && point <= 0x318F) ||
                (point >= 0xAC00 && point <= 0xD7A3)) {
                return true;
            }
        }
        i += length;
    }
    return false;
}

}  // namespace

std::string NoticeKoreanLines::For(std::string_view text)
{
    if (HoldsKorean(text)) {
        return {};
    }
    std::string korean;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = std::string_view::npos;
        // No English entry is the start of another, so at most one matches and the order of the
        // table does not matter. A new entry that begins with an existing one must stand before
        // it.
        for (const Line& line : kLines) {
            if (text.substr(at).starts_with(line.english)) {
                if (!korean.empty()) {
                    korean += '\n';
                }
                korean += line.korean;
                next = at + line.english.size();
                break;
            }
        }
        // On from the next line's start: a sentence is only looked for where a line begins.
        const std::size_t from = next == std::string_view::npos ? at : next - 1;
        // The search starts on the last matched character because some entries end in a line
        // break. INSTALL with its break, found at 0, gives next 8 and from 7: the break at 7 is
        // found and the walk goes on at 8. Searching from 8 would skip the line after it.
        const std::size_t lineEnd = text.find('\n', from);
        at = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    }
    return korean;
}
