// libtiff over a block of memory, so that tests and benchmarks can have
// libtiff write and read TIFF files without touching the disk.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class LibtiffMemory {
public:
    LibtiffMemory() = default;
    explicit LibtiffMemory(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    LibtiffMemory(const LibtiffMemory&) = delete;
    LibtiffMemory& operator=(const LibtiffMemory&) = delete;

    // mode "w" to write a new file, "r" to read the held one; null on failure.
    TIFF* Open(const char* mode)
    {
        position_ = 0;
        return TIFFClientOpen("memory", mode, this, &Read, &Write, &Seek, &Close, &Size, &Map, &Unmap);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    static LibtiffMemory* Self(thandle_t h) { return static_cast<LibtiffMemory*>(h); }
    static tmsize_t Read(thandle_t h, void* buffer, tmsize_t size)
    {
        LibtiffMemory* m = Self(h);
        const auto n = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size),
                                                               m->position_ < m->bytes_.size() ? m->bytes_.size() - m->position_ : 0));
        if (n) std::memcpy(buffer, m->bytes_.data() + m->position_, n);
        m->position_ += n;
        return static_cast<tmsize_t>(n);
    }
    static tmsize_t Write(thandle_t h, void* buffer, tmsize_t size)
    {
        LibtiffMemory* m = Self(h);
        const auto n = static_cast<size_t>(size);
        if (m->bytes_.size() < m->position_ + n) m->bytes_.resize(m->position_ + n);
        std::memcpy(m->bytes_.data() + m->position_, buffer, n);
        m->position_ += n;
        return size;
    }
    static toff_t Seek(thandle_t h, toff_t offset, int whence)
    {
        LibtiffMemory* m = Self(h);
        const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position_ : m->bytes_.size();
        m->position_ = base + offset;
        return m->position_;
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t h) { return Self(h)->bytes_.size(); }
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}

    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
};
