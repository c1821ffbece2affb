// Finding the MDPM record of an AVCHD stream, packet by packet.
#include "core/mtsdate.h"

#include "core/clockdate.h"
#include "core/mediabytes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kMdpmUuid[16] = {0x17, 0xee, 0x8c, 0x60, 0xf8, 0x4d, 0x11, 0xd9,
                                         0x8c, 0xd6, 0x08, 0x00, 0x20, 0x0c, 0x9a, 0x66};
constexpr size_t kLargestRead = 4 << 20;
constexpr size_t kPacket = 188;

// The packet layout: where the first sync byte stands and how far apart packets are.
bool layoutOf(const unsigned char *p, size_t length, size_t &first, size_t &stride)
{
    for (size_t prefix : {size_t(0), size_t(4)}) {
        const size_t step = kPacket + prefix;
        if (length >= prefix + step + 1 && p[prefix] == 0x47 && p[prefix + step] == 0x47) {
            first = prefix;
            stride = step;
            return true;
        }
    }
    return false;
}

int bcd(unsigned char byte)
{
    const int high = byte >> 4, low = byte & 0xF;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// The record after the UUID: "MDPM", a count, then entries of a tag and four bytes. The
// bytes are those of the stream's NAL unit, so the emulation-prevention bytes (0x03 after
// two zero bytes) are taken out first. False while the record is not whole yet.
bool readRecord(const unsigned char *p, size_t length, DateFields &date, bool &complete)
{
    std::vector<unsigned char> rbsp;
    int zeros = 0;
    for (size_t i = 0; i < length && rbsp.size() < 5 + 255 * 5; ++i) {
        if (zeros >= 2 && p[i] == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = p[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(p[i]);
    }
    complete = false;
    if (rbsp.size() < 5)
        return false;
    if (std::memcmp(rbsp.data(), "MDPM", 4) != 0) {
        complete = true; // some other message with this UUID: no record here
        return false;
    }
    const size_t count = rbsp[4];
    if (rbsp.size() < 5 + 5 * count)
        return false;
    complete = true;
    const unsigned char *ymd = nullptr, *dhms = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char *entry = rbsp.data() + 5 + 5 * i;
        if (entry[0] == 0x18 && !ymd)
            ymd = entry + 1;
        else if (entry[0] == 0x19 && !dhms)
            dhms = entry + 1;
    }
    if (!ymd || !dhms)
        return false;
    // 0x18: time zone, century and year, month; 0x19: day, hour, minute, second.
    const int century = bcd(ymd[1]), year = bcd(ymd[2]);
    DateFields read{century * 100 + year, bcd(ymd[3]), bcd(dhms[0]), bcd(dhms[1]), bcd(dhms[2]), bcd(dhms[3])};
    if (century < 0 || year < 0 || !isCalendarDate(read))
        return false;
    date = read;
    return true;
}

// The payload of each elementary stream, put together packet by packet, so that a record
// that runs over a packet's end is found whole.
struct Stream
{
    int pid = -1;
    std::vector<unsigned char> bytes;
    size_t searched = 0; // from here on the UUID has not been looked for yet
};

} // namespace

bool isMpegTransportStream(const unsigned char *start, size_t length)
{
    size_t first = 0, stride = 0;
    return layoutOf(start, length, first, stride);
}

bool mpegTsCaptureDate(int fd, DateFields &date)
{
    std::vector<unsigned char> buffer(64 * 1024);
    size_t got = readAt(fd, 0, buffer.data(), buffer.size());
    size_t first = 0, stride = 0;
    if (!layoutOf(buffer.data(), got, first, stride))
        return false;
    // Reads of whole packets from the first sync byte on, so that every read starts with
    // a packet and none is cut in two.
    const size_t perRead = buffer.size() / stride * stride;
    std::vector<Stream> streams;
    for (quint64 at = first; at < kLargestRead; at += perRead) {
        const size_t wanted = size_t(std::min<quint64>(perRead, kLargestRead - at));
        got = readAt(fd, at, buffer.data(), wanted);
        for (size_t p = 0; p + kPacket <= got; p += stride) {
            const unsigned char *packet = buffer.data() + p;
            if (packet[0] != 0x47)
                return false; // out of step: no stream we know
            const int pid = (packet[1] & 0x1F) << 8 | packet[2];
            const int control = packet[3] >> 4 & 3;
            if (pid == 0x1FFF || !(control & 1))
                continue; // null packets and packets without payload
            size_t payload = 4;
            if (control & 2)
                payload += 1 + size_t(packet[4]);
            if (payload >= kPacket)
                continue;
            auto stream = std::find_if(streams.begin(), streams.end(), [pid](const Stream &s) { return s.pid == pid; });
            if (stream == streams.end()) {
                if (streams.size() >= 16)
                    continue;
                streams.push_back(Stream{pid, {}, 0});
                stream = streams.end() - 1;
            }
            stream->bytes.insert(stream->bytes.end(), packet + payload, packet + kPacket);
            for (;;) {
                const auto found = std::search(stream->bytes.begin() + qptrdiff(stream->searched), stream->bytes.end(),
                                               kMdpmUuid, kMdpmUuid + 16);
                if (found == stream->bytes.end()) {
                    stream->searched = stream->bytes.size() < 15 ? 0 : stream->bytes.size() - 15;
                    break;
                }
                const size_t uuidAt = size_t(found - stream->bytes.begin());
                bool complete = false;
                if (readRecord(stream->bytes.data() + uuidAt + 16, stream->bytes.size() - uuidAt - 16, date, complete))
                    return true;
                stream->searched = complete ? uuidAt + 1 : uuidAt;
                if (!complete)
                    break; // the rest comes with the stream's next packet
            }
        }
        if (got < wanted)
            break;
    }
    return false;
}
