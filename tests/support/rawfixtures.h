// Raw files and HEIF pictures made to order: the layouts cameras and phones write, with
// pictures of the test's choosing, for the decoder tests and the fuzz seeds.
#pragma once

#include "tests/support/exifwriter.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtEndian>

#include <libheif/heif.h>

#include <cstring>

namespace RawFixtures {

using ExifWriter::RawEntry;
using ExifWriter::RawIfd;

inline QByteArray be32(quint32 value)
{
    QByteArray bytes(4, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray be16(quint16 value)
{
    QByteArray bytes(2, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray box(const char *type, const QByteArray &payload)
{
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// A TIFF-based raw as cameras lay them out: IFD 0 with the orientation and either the
// preview itself or a SubIFD naming it, IFD 1 with a small thumbnail when there is one,
// then the JPEGs. A preview may be claimed longer than it is, as in a cut file.
struct TiffRaw
{
    bool inSubIfd = false;
    bool bigEndian = false;
    quint16 orientation = 1;
    QByteArray preview;
    QByteArray thumbnail;
    qint64 claimedExtra = 0; // added to the preview's stored length
    bool ifdLoop = false;    // IFD 1's next-IFD field names IFD 0 again
    // The thumbnail stands in a Nikon maker note's preview IFD (reached through the EXIF
    // IFD), not in IFD 1.
    bool thumbnailInMakerNote = false;

    QByteArray bytes() const
    {
        const quint32 ifd0 = 8, ifd1 = 100, subIfd = 200, thumbnailAt = 512;
        const quint32 previewAt = thumbnailAt + quint32(thumbnail.size());
        const quint32 shortValue = bigEndian ? quint32(orientation) << 16 : orientation;
        const RawEntry previewAtEntry{ExifWriter::kThumbnailOffset, ExifWriter::Long, 1, previewAt};
        const RawEntry previewLength{ExifWriter::kThumbnailLength, ExifWriter::Long, 1,
                                     quint32(preview.size() + claimedExtra)};
        QList<RawIfd> ifds;
        RawIfd first{ifd0, {RawEntry{ExifWriter::kOrientation, ExifWriter::Short, 1, shortValue}}, 0};
        if (inSubIfd) {
            first.entries.append(RawEntry{0x014A, ExifWriter::Long, 1, subIfd});
            ifds.append(RawIfd{subIfd, {previewAtEntry, previewLength}, 0});
        } else {
            first.entries << previewAtEntry << previewLength;
        }
        const quint32 exifIfd = 300, noteAt = 400, noteTiff = noteAt + 10;
        if (!thumbnail.isEmpty() && thumbnailInMakerNote) {
            first.entries.append(ExifWriter::pointer(ExifWriter::kExifPointer, exifIfd));
            ifds.append(RawIfd{exifIfd,
                               {RawEntry{ExifWriter::kMakerNote, ExifWriter::Undefined, previewAt - noteAt, noteAt}}, 0});
        } else if (!thumbnail.isEmpty()) {
            first.next = ifd1;
            ifds.append(RawIfd{ifd1,
                               {RawEntry{ExifWriter::kThumbnailOffset, ExifWriter::Long, 1, thumbnailAt},
                                RawEntry{ExifWriter::kThumbnailLength, ExifWriter::Long, 1, quint32(thumbnail.size())}},
                               ifdLoop ? ifd0 : 0});
        }
        ifds.prepend(first);
        QByteArray out = ExifWriter::rawTiff(previewAt + quint32(preview.size()), ifds, ifd0, bigEndian);
        if (!thumbnail.isEmpty() && thumbnailInMakerNote) {
            // "Nikon\0", version 2.10, then a little-endian TIFF block: IFD 0 at 8 names the
            // preview IFD at 40 (tag 0x0011), which names the thumbnail; offsets count from
            // the block's header.
            const quint32 previewIfd = 40;
            const QList<RawIfd> note{{8, {RawEntry{0x0011, ExifWriter::Long, 1, previewIfd}}, 0},
                                     {previewIfd,
                                      {RawEntry{ExifWriter::kThumbnailOffset, ExifWriter::Long, 1, thumbnailAt - noteTiff},
                                       RawEntry{ExifWriter::kThumbnailLength, ExifWriter::Long, 1, quint32(thumbnail.size())}},
                                      0}};
            const QByteArray block = QByteArray("Nikon\0\x02\x10\0\0", 10) + ExifWriter::rawTiff(80, note);
            out.replace(noteAt, block.size(), block);
        }
        out.replace(thumbnailAt, thumbnail.size(), thumbnail);
        out.replace(previewAt, preview.size(), preview);
        return out;
    }
};

// A RAF: its header names one camera JPEG, which carries the orientation and the
// thumbnail in its own EXIF block.
inline QByteArray rafWith(const QByteArray &jpeg)
{
    QByteArray out = QByteArray("FUJIFILMCCD-RAW 0201FF129502").leftJustified(84, '\0');
    const quint32 at = 160;
    out += be32(at) + be32(quint32(jpeg.size()));
    return out.leftJustified(at, '\0') + jpeg;
}

// A CR3: the orientation in CMT1 and the THMB picture inside moov's Canon box, the PRVW
// picture in a box of its own after moov.
inline QByteArray cr3With(quint16 orientation, const QByteArray &preview, const QSize &previewSize,
                   const QByteArray &thumbnail, const QSize &thumbnailSize)
{
    const QByteArray uuidMeta = QByteArray::fromHex("85c0b687820f11e08111f4ce462b6a48");
    const QByteArray uuidPreview = QByteArray::fromHex("eaf42b5e1c984b88b9fbb7dc406e4d16");
    ExifWriter::Block ifd0;
    ifd0.ifd0 = {ExifWriter::integer(ExifWriter::kOrientation, ExifWriter::Short, orientation)};
    const QByteArray thmb = box("THMB", be32(0) + be16(quint16(thumbnailSize.width())) + be16(quint16(thumbnailSize.height()))
                                            + be32(quint32(thumbnail.size())) + be16(1) + be16(0) + thumbnail);
    const QByteArray moov = box("moov", box("uuid", uuidMeta + box("CMT1", ExifWriter::tiff(ifd0)) + thmb));
    const QByteArray prvw = box("PRVW", be32(0) + be16(1) + be16(quint16(previewSize.width()))
                                            + be16(quint16(previewSize.height())) + be16(1) + be32(quint32(preview.size()))
                                            + preview);
    return box("ftyp", QByteArray("crx ") + be32(1) + "crx isom") + moov
           + box("uuid", uuidPreview + QByteArray(8, '\0') + prvw) + box("mdat", QByteArray(64, '\0'));
}

inline heif_error writeToArray(heif_context *, const void *data, size_t size, void *target)
{
    static_cast<QByteArray *>(target)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A HEIC of the picture as stored, with the file's own transform for the orientation, an
// EXIF block with exifOrientation when that is not 0, of 8 or (as many phones write) 10
// bits a sample. Empty when libheif has no encoder.
inline QByteArray encodeHeic(const QImage &source, heif_orientation orientation, quint16 exifOrientation = 0,
                             int bitDepth = 8)
{
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    const bool deep = bitDepth > 8;
    QByteArray out;
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    heif_image_handle *handle = nullptr;
    heif_encoding_options *options = heif_encoding_options_alloc();
    heif_writer writer{1, writeToArray};
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_encoder_set_lossy_quality(encoder, 90).code == heif_error_Ok
        && heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                             deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, &image).code
               == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), bitDepth).code == heif_error_Ok) {
        int stride = 0;
        uint8_t *pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y) {
            uint8_t *row = pixels + qsizetype(y) * stride;
            const uchar *in = rgb.constScanLine(y);
            if (!deep) {
                std::memcpy(row, in, size_t(rgb.width()) * 3);
                continue;
            }
            // Each 8-bit value stretched to the full range of the deeper samples, little-endian.
            for (int i = 0; i < rgb.width() * 3; ++i)
                qToLittleEndian(quint16(in[i] * ((1 << bitDepth) - 1) / 255), row + 2 * i);
        }
        options->image_orientation = orientation;
        if (heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok) {
            if (exifOrientation != 0) {
                const QByteArray exif = ExifWriter::tiff(ExifWriter::photoBlock({}, exifOrientation));
                heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size()));
            }
            if (heif_context_write(context, &writer, &out).code != heif_error_Ok)
                out.clear();
        }
    }
    if (handle)
        heif_image_handle_release(handle);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_encoding_options_free(options);
    heif_context_free(context);
    return out;
}

// Replaces the first ispe box's width and height.
inline QByteArray withClaimedSize(QByteArray heic, quint32 width, quint32 height)
{
    const qsizetype at = heic.indexOf("ispe");
    if (at < 0)
        return {};
    qToBigEndian(width, heic.data() + at + 8);
    qToBigEndian(height, heic.data() + at + 12);
    return heic;
}

} // namespace RawFixtures
