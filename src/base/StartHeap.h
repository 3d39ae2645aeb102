#pragma once
// The heap while the program starts. The start reads megabytes of caches into buffers it lets go at
// once, and by the allocator's defaults each goes back to the system, so that the next one faults its
// pages in again: a tenth of the start's CPU time. begin() keeps them in the heap for the next;
// settle(), once the model is loaded, returns to the defaults and gives back what the start left free.

namespace varnok::StartHeap {

void begin();
void settle();

} // namespace varnok::StartHeap
