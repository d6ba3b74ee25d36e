#pragma once

#include <cstdlib>
#include <memory>

// xcb hands out its replies (and errors) allocated with malloc: this owns one and frees it.
template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> XcbReply<Reply> xcbReply(Reply *reply) {
    return XcbReply<Reply>(reply, &std::free);
}
