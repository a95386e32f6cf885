#pragma once
// The Korean line shown under a notice popup's English text, as the page headers carry one under
// their titles. The popup's texts are put together from fixed sentences (a question, a result, an
// error, a list of names after it), so each fixed sentence has its Korean line here and a text
// gets the lines of the sentences it holds, in their order. A text that already holds Korean (the
// sensor check's notices) or holds none of the sentences gets no line.

#include <span>
#include <string>
#include <string_view>

class NoticeKoreanLines {
public:
    struct Line {
        std::string_view english;  // found at the start of a line of the text
        std::string_view korean;
    };

    static std::span<const Line> Lines();
    static std::string For(std::string_view text);
};
