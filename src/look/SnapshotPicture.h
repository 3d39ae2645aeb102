#pragma once
// A feature's snapshot mode writes its picture to the path in "VARNOK_SNAPSHOT" as PNG.

#include <QImage>

namespace varnok {

namespace platform {
class Environment;
}

// The snapshot's exit status: 0 when written, 3 (with a line on standard error) when not.
int writeSnapshotPicture(const QImage& image, const platform::Environment* env);

} // namespace varnok
