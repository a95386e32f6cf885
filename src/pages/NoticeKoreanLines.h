#pragma once
// The Korean line shown under a notice popup's English text, as the page headers carry one under
// their titles. The popup's texts are put together from fixed sentences (a question, a result, an
// error, a list of names after it), so each fixed sentence has its Korean line here and a text
// gets the lines of the sentences it holds, in their order, one sentence a line. A text that already holds Korean (the
// sensor check's notices) or holds none of the sentences gets no line.

#include <string>
#include <string_view>

class NoticeKoreanLines {
public:
    static std::string For(std::string_view text);
};
