#pragma once
// Where a writer's bytes go as it makes them: gathered whole in a string, or handed on in blocks
// (to a file), so that a long output is never held whole.
#include <cstddef>
#include <string>
#include <string_view>

namespace nubrix::convert {

class Sink {
public:
    virtual void write(std::string_view bytes) = 0;
    Sink& operator<<(std::string_view bytes) {
        write(bytes);
        return *this;
    }

protected:
    Sink() = default;
    Sink(const Sink&) = default;
    Sink& operator=(const Sink&) = default;
    ~Sink() = default;
};

// The whole output, in `text`.
class StringSink final : public Sink {
public:
    void write(std::string_view bytes) override { text += bytes; }
    std::string text;
};

// The bytes gathered into blocks, each handed to `pass`; `flush` hands on what is left.
class BlockSink : public Sink {
public:
    static constexpr std::size_t blockSize = 64 * 1024;

    void write(std::string_view bytes) override;
    void flush();

protected:
    BlockSink() = default;
    ~BlockSink() = default;
    virtual void pass(std::string_view block) = 0;

private:
    std::string block_;
};

}  // namespace nubrix::convert
