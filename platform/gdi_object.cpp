/*
 * Keeps a process-wide atomic count of live objects, raised and lowered by the base class's
 * constructor and destructor.
 */
#include "gdi.h"

#include <atomic>

namespace {
std::atomic<long> liveObjects{0};
}

GdiObject::GdiObject() { ++liveObjects; }
GdiObject::~GdiObject() { --liveObjects; }

bool DeleteObject(HGDIOBJ object) {
    if (object == nullptr) return false;
    delete object;
    return true;
}

long GdiObjectCount() { return liveObjects.load(); }
