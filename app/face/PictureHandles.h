// Owners of the picture's handles that still read as the handles themselves,
// so the clock window's fields keep their names and null tests.
#pragma once

#include "bmp_reader.h"
#include "gdi.h"

template <class T, class Free>
class Held {
public:
    Held() = default;
    ~Held() { reset(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    operator T*() const { return object_; }
    T* operator->() const { return object_; }
    T* get() const { return object_; }

    void reset(T* object = nullptr) {
        if (object_ && object_ != object) Free{}(object_);
        object_ = object;
    }

private:
    T* object_ = nullptr;
};

struct BmpInfoFree {
    void operator()(BITMAPINFO* info) const { FreeBmpInfo(info); }
};

using BmpInfoHolder = Held<BITMAPINFO, BmpInfoFree>;
using BitmapHolder = Held<DibSection, platform::GdiDeleter>;
using PaletteHolder = Held<Palette, platform::GdiDeleter>;
