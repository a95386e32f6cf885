#pragma once
// Cuts a serial line's characters into brace-framed messages, the way the devices frame them:
// a frame runs from "{" to the next "}", characters outside a frame are dropped, and a "{" inside
// an unfinished frame is kept (the frame so far stays in front). A frame that grows beyond
// kMaxFrameBytes is dropped and framing starts again at the next "{".

#include <cstddef>
#include <string>

class BraceFramer {
public:
    static constexpr std::size_t kMaxFrameBytes = 4096;

    enum class Result { None, Frame, Dropped };

    // Takes one character; on Frame, frame holds the completed message.
    Result Push(char ch, std::string& frame);
    // Forgets the frame being collected (the line failed or was closed).
    void Clear();

    bool _buffer_check = false;  // inside a frame
    std::string stringBuilder;   // the frame being collected
};
