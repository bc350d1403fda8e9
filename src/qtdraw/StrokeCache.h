#pragma once

#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The pixel stamps of the QPainter canvas: what QPainter covers for one stroke, found once in a
// scratch image and kept, per thread, so that a stroke met again is written straight into the image.

namespace kestrion {

// A cache holding this many stamps starts again (a full chart needs a few thousand).
constexpr std::size_t kMaxStamps = 8192;

// The pen the charts draw with: square caps, mitred joins.
QPen ChartPen(QColor colour, int width);

// The pixels that one stroke covers, relative to the stroke's first point: runs along one row
// each, and the same runs gathered into bands of equal runs on consecutive rows, as pixel offsets
// on images of a given row length (a vertical line is one band, a lap marker too).
struct StrokeStamp {
    struct Run {
        int x;
        int y;
        int length;
    };
    struct Band {
        qsizetype start;
        qsizetype length;
        qsizetype rows;
    };
    std::vector<Run> runs;  // row by row, left to right
    QRect bounds;           // of the runs
    qsizetype stride = 0;   // pixels a row that the bands are for
    std::vector<Band> bands;

    // Gathers the runs into bands for images of pixelsPerRow pixels a row.
    void MakeBands(qsizetype pixelsPerRow);
};

// What decides the pixels of a stroke: the pen width, the kind of stroke, its points relative to
// the first one, and, along an axis in which the stroke reaches the clip, the first point's place.
// QPainter cuts a stroke at the clip before it rasterizes it, so the pixels of a stroke that
// reaches the clip depend on where the cut falls; away from the clip they do not depend on the
// place at all. Packed into two words, so that the cache is quick to ask.
struct StampKey {
    std::uint64_t stroke = 0;  // width, kind, number of points, place
    std::uint64_t shape = 0;   // the points after the first, relative to it

    friend bool operator==(const StampKey&, const StampKey&) = default;
};

struct StrokeShape {
    int penWidth = 0;
    bool polyline = false;
    std::vector<QPoint> points;  // relative to the first point
    std::optional<int> x;        // the first point's place, where it matters
    std::optional<int> y;
};

// The stamps made so far, for the life of the thread: a redraw mostly meets the strokes of the
// last one again. An open-addressing table of keys into a list of stamps.
class StampCache {
public:
    // The stamps hold for one set of render hints and one clip.
    StrokeStamp* Find(const StampKey& key, QPainter::RenderHints hints, const QRect& clip)
    {
        if (hints != m_hints || clip != m_clip || m_stamps.size() >= kMaxStamps) {
            Clear();
            m_hints = hints;
            m_clip = clip;
        }
        for (std::size_t slot = Slot(key);; slot = (slot + 1) & (kSlots - 1)) {
            if (m_slots[slot].index < 0)
                return nullptr;
            if (m_slots[slot].key == key)
                return &m_stamps[static_cast<std::size_t>(m_slots[slot].index)];
        }
    }

    StrokeStamp& Add(const StampKey& key, StrokeStamp stamp)
    {
        std::size_t slot = Slot(key);
        while (m_slots[slot].index >= 0)
            slot = (slot + 1) & (kSlots - 1);
        m_slots[slot] = {key, static_cast<std::int32_t>(m_stamps.size())};
        m_stamps.push_back(std::move(stamp));
        return m_stamps.back();
    }

    // Changes whenever the stamps found so far are dropped.
    std::uint64_t Generation() const { return m_generation; }

private:
    // Twice the stamps at most, so that a search ends soon.
    static constexpr std::size_t kSlots = 2 * kMaxStamps;

    struct Entry {
        StampKey key;
        std::int32_t index = -1;
    };

    static std::size_t Slot(const StampKey& key)
    {
        std::uint64_t h = key.stroke * 0x9E3779B97F4A7C15u ^ key.shape * 0xC2B2AE3D27D4EB4Fu;
        h ^= h >> 31;
        return static_cast<std::size_t>(h) & (kSlots - 1);
    }

    void Clear()
    {
        m_slots.assign(kSlots, Entry{});
        m_stamps.clear();
        ++m_generation;
    }

    QPainter::RenderHints m_hints;
    QRect m_clip;
    std::vector<Entry> m_slots = std::vector<Entry>(kSlots);
    std::deque<StrokeStamp> m_stamps;  // stays in place as it grows
    std::uint64_t m_generation = 0;
};

// The calling thread's cache.
StampCache& Stamps();

// Lets QPainter draw the stroke into a scratch image and keeps the pixels it covers. Along an axis
// where the place matters, the scratch image spans the clip and the stroke is drawn at its own
// place; along the others it is drawn a margin away from the scratch image's edge.
StrokeStamp MakeStamp(const StrokeShape& stroke, const QRect& clip, QPainter::RenderHints hints);

}  // namespace kestrion
