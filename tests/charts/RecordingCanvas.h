/*
 * Provides test doubles for the two interfaces the charts draw through: a canvas that turns each
 * call into a line of text, and a view that stores captions and answers for the hide boxes. A test
 * passes them to the chart code and then compares the recorded lines, whose order is the order of
 * the calls. Both keep collecting until they are cleared or replaced, so repeated redraws need a
 * reset.
 */
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "charts/Canvas.h"
#include "charts/ChartView.h"

namespace kestrion::testing {

// Records every canvas operation as one text line ("pen 128 128 128", "width 2",
// "rect 0 0 600 450", "move 3 440", "line 597 440", "poly 1,2 3,4 ..."), so that a failing
// test shows which operation differs.
class RecordingCanvas : public Canvas {
public:
    void SetPenColor(Rgb color) override
    {
        Add("pen " + std::to_string(color.r) + ' ' + std::to_string(color.g) + ' ' + std::to_string(color.b));
    }
    void SetPenWidth(int width) override { Add("width " + std::to_string(width)); }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        Add("rect " + Pair(x1, y1, ' ') + ' ' + Pair(x2, y2, ' '));
    }
    void MoveTo(int x, int y) override { Add("move " + Pair(x, y, ' ')); }
    void LineTo(int x, int y) override { Add("line " + Pair(x, y, ' ')); }
    void Polyline(std::span<const Point> points) override
    {
        // A space comes before each point and a comma inside it, so an empty span records just
        // "poly".
        std::string text = "poly";
        for (const Point& p : points)
            text += ' ' + Pair(p.x, p.y, ',');
        Add(text);
    }

    // Returns the live list, not a copy: further drawing or Clear() can invalidate iterators and
    // references taken from it.
    const std::vector<std::string>& Ops() const { return m_ops; }
    std::string Text() const { return Join(m_ops); }
    void Clear() { m_ops.clear(); }

    // Each line gets its own newline, the last one too, so expected texts must end in "\n"; an
    // empty list gives an empty string.
    static std::string Join(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& line : lines)
            text += line + '\n';
        return text;
    }

private:
    static std::string Pair(int a, int b, char separator) { return std::to_string(a) + separator + std::to_string(b); }
    void Add(std::string op) { m_ops.push_back(std::move(op)); }

    std::vector<std::string> m_ops;
};

// A window stand-in: keeps the captions, records each change as a line ("track Daytona",
// "scale Hi 35.000", "driver 1 Ann", "setup 1 fast.stg") and reports the "Hide" boxes of `hidden`.
class RecordingView : public ChartView {
public:
    // Indexed by the numeric value of ScaleLabel, so the order here has to match that enumeration,
    // or changes would be logged under the wrong label.
    static constexpr const char* kLabelNames[] = {"Hi", "HiMid", "Mid", "LoMid", "Lo"};

    void SetTrackCaption(const std::string& caption) override
    {
        m_track = caption;
        m_changes.push_back("track " + caption);
    }
    void SetScaleCaption(ScaleLabel label, const std::string& caption) override
    {
        m_scale[label] = caption;
        m_changes.push_back(std::string("scale ") + kLabelNames[static_cast<int>(label)] + ' ' + caption);
    }
    void SetDriverCaption(int run, const std::string& caption) override
    {
        m_driver[run] = caption;
        m_changes.push_back("driver " + std::to_string(run) + ' ' + caption);
    }
    void SetSetupCaption(int run, const std::string& caption) override
    {
        m_setup[run] = caption;
        m_changes.push_back("setup " + std::to_string(run) + ' ' + caption);
    }
    // A run number outside the ten slots is simply not in the set and counts as unchecked.
    bool IsHideChecked(int run) const override { return hidden.count(run) != 0; }

    // The five scale captions from top to bottom, "-" for one never set.
    std::vector<std::string> ScaleTopToBottom() const
    {
        std::vector<std::string> captions;
        for (const ScaleLabel label :
             {ScaleLabel::Hi, ScaleLabel::HiMid, ScaleLabel::Mid, ScaleLabel::LoMid, ScaleLabel::Lo}) {
            const auto it = m_scale.find(label);
            captions.push_back(it == m_scale.end() ? "-" : it->second);
        }
        return captions;
    }
    const std::string& Track() const { return m_track; }
    // The count() test comes first because at() throws for a missing key. The "-" lets a test tell
    // a caption never set from one set to empty text.
    std::string Driver(int run) const { return m_driver.count(run) ? m_driver.at(run) : "-"; }
    std::string Setup(int run) const { return m_setup.count(run) ? m_setup.at(run) : "-"; }
    const std::vector<std::string>& Changes() const { return m_changes; }

    // Run numbers counted from 1, filled in directly by the tests; replacing the whole view
    // empties it too.
    std::set<int> hidden;

private:
    std::string m_track = "-";
    std::map<ScaleLabel, std::string> m_scale;
    std::map<int, std::string> m_driver;
    std::map<int, std::string> m_setup;
    // One log shared by the four setters, so it keeps the order between different kinds of caption
    // as well as repeated settings of the same one, which the maps overwrite.
    std::vector<std::string> m_changes;
};

}  // namespace kestrion::testing
