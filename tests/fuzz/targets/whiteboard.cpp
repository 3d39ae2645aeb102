// The whiteboard's pages between uses ("whiteboard.json"), and the board a read file opens as.

#include "RoundTrip.h"
#include "present/WhiteboardStore.h"

VARNOK_FUZZ_TARGET(whiteboard) {
    using namespace varnok;
    const auto file = fuzz::readAndRoundTrip<WhiteboardStore::File>(input, &WhiteboardStore::decode);
    if (!file) return;
    const WhiteboardBoard board = WhiteboardStore::board(*file);
    FUZZ_CHECK(!board.pages.empty());
    FUZZ_CHECK(board.current >= 0 && board.current < static_cast<std::int64_t>(board.pages.size()));
}
