// A network stack's process that misbehaves as TARNIX_HOSTILE_STACK says, for the tests of what Tarnix makes
// of one. It ends when Tarnix closes its end of the link.

#include "netstack/stack_protocol.h"
#include "platform/posix/child_process.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace stack_protocol;

namespace {

constexpr int kLink = platform::ChildProcess::kLinkDescriptor;

void write(const PacketBytes& bytes)
{
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t count = ::write(kLink, bytes.data() + written, bytes.size() - written);
        if (count <= 0)
            std::exit(1);
        written += size_t(count);
    }
}

/// Until the link closes, without reading from it.
void waitForTheEnd()
{
    pollfd link{kLink, 0, 0};
    while (::poll(&link, 1, -1) >= 0 && !(link.revents & (POLLHUP | POLLERR))) {}
}

/// Answers every AddForward with `port`, and takes everything else.
void answerWith(int port)
{
    FrameReader frames;
    while (true) {
        const auto space = frames.space(kMaxFrameSize + kSizeFieldSize);
        const ssize_t count = ::read(kLink, space.data(), space.size());
        if (count <= 0)
            return;
        frames.received(size_t(count));
        while (const auto frame = frames.next()) {
            if (frame->kind != Kind::AddForward)
                continue;
            const auto forward = parseForward(frame->body);
            PacketBytes answer;
            appendForwardDone(answer, {forward ? forward->request : 0, port});
            write(answer);
        }
    }
}

} // namespace

int main()
{
    const char* named = std::getenv("TARNIX_HOSTILE_STACK");
    const std::string way = named ? named : "";
    PacketBytes frame;
    if (way == "oversized frame") {
        write({0x00, 0x00, 0x02, 0x00, uint8_t(Kind::Packet)});
    } else if (way == "unknown kind") {
        appendFrame(frame, Kind(99), {});
        write(frame);
    } else if (way == "kind meant for the stack") {
        appendForward(frame, Kind::AddForward, {1, 0, 80, 80});
        write(frame);
    } else if (way == "answer to nothing asked") {
        appendForwardDone(frame, {999, 0});
        write(frame);
    } else if (way.starts_with("answer port ")) {
        answerWith(std::atoi(way.c_str() + std::string("answer port ").size()));
        return 0;
    }
    waitForTheEnd();
    return 0;
}
