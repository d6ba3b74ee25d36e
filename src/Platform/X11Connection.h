#pragma once

#include <QByteArray>

#include <cstdint>

struct xcb_connection_t;

// The application's connection to the X server and its default screen; empty (no connection) on any
// other platform.
struct X11Connection {
    xcb_connection_t *connection = nullptr;
    int screenNumber = 0;
    std::uint32_t root = 0;

    static X11Connection ofApplication();

    explicit operator bool() const { return connection; }
    // The atom of that name; none when it cannot be made, or, with onlyIfExists, does not exist yet.
    std::uint32_t atom(const QByteArray &name, bool onlyIfExists = false) const;
};
