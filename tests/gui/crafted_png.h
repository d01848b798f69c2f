// PNG files made by the tests: a picture saved by Qt, chunks with their CRC,
// the text bomb Qt's reader would inflate while reading the header, and a
// chunk claiming more than the file holds.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace pngtest {

inline QByteArray PngOf(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

inline quint32 Crc(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray Chunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    for (int i = 3; i >= 0; --i) chunk += static_cast<char>(data.size() >> (8 * i));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    const quint32 crc = Crc(body);
    for (int i = 3; i >= 0; --i) chunk += static_cast<char>(crc >> (8 * i));
    return chunk;
}

// A 16 x 16 opaque PNG with `count` zTXt chunks after its header, each
// inflating to `inflated` bytes of one letter.
inline QByteArray PngTextBomb(int count, int inflated) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 200, 255));
    const QByteArray png = PngOf(image);
    // qCompress puts the length first; a zlib stream follows.
    const QByteArray zlib = qCompress(QByteArray(inflated, 'a'), 9).mid(4);
    const QByteArray text = Chunk("zTXt", QByteArray("Comment\0\0", 9) + zlib);
    QByteArray bomb = png.left(33);  // the signature and IHDR
    for (int i = 0; i < count; ++i) bomb += text;
    return bomb + png.mid(33);
}

// 56 bytes: a 64 x 64 header, then a text chunk claiming 1.97 GB, which
// libpng would allocate before finding the file ends.
inline QByteArray PngChunkLongerThanTheFile() {
    const QByteArray header = PngOf(QImage(64, 64, QImage::Format_ARGB32)).left(33);
    return header + QByteArray("\x75\x74\x66\x34iTXt", 8) + QByteArray(15, '\0');
}

}  // namespace pngtest
