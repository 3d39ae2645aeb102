#pragma once
// What Qt runs the program's windows on.

namespace varnok::platform::QtHost {

// Every window is drawn off any screen (Qt's offscreen platform: tests, snapshots, a headless run).
bool drawsOffscreen();
// The windows are an X server's (Qt's xcb platform).
bool onX11();

} // namespace varnok::platform::QtHost
