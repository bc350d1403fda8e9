#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lapdata/ExcludedLap.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// One run that an analysis looks at, from a lap file or from the run library.
struct SelectedRun {
    int number = 0;                     // a lap file's run number (1 to 10) or the run's library id
    std::string driver;                 // bytes as stored (Windows-1252, zero bytes kept)
    std::string setup;                  // bytes as stored
    std::vector<Real> lapSpeeds;        // laps 1 to the run's lap count, as stored
    std::vector<ExcludedLap> excluded;  // laps left out, by lap; never clean

    bool IsExcluded(int lap) const;
};

// Where the runs of a selection come from, which decides how a run is named: "run 2" for a lap
// file's second run, "#12" for the library's run 12.
enum class RunSource { LapFile, Library };

// The runs an analysis looks at: any number of runs of one track. A run's place in `runs` (not its
// number) decides its colour, marker shape and dash pattern.
struct RunSelection {
    RunSource source = RunSource::LapFile;
    std::string track;  // bytes
    std::vector<SelectedRun> runs;

    // The run of that number; nullptr when the selection holds none.
    const SelectedRun* Find(int number) const;
    // The run's place in `runs` from 0; -1 when the selection holds no run of that number.
    int PlaceOf(int number) const;
};

// Values kept by a run's place in a selection (0 for the first run), for any number of runs:
// reading a place never set gives the default value, writing one grows the list. A lap file's
// run N has place N - 1, so an array of its ten slots converts as it is.
template <typename T>
class ByPlace {
public:
    ByPlace() = default;
    template <std::size_t N>
    ByPlace(const std::array<T, N>& values) : m_values(values.begin(), values.end())  // NOLINT(*-explicit-*)
    {
    }

    typename std::vector<T>::reference operator[](std::size_t place)
    {
        if (place >= m_values.size())
            m_values.resize(place + 1);
        return m_values[place];
    }
    T operator[](std::size_t place) const { return place < m_values.size() ? m_values[place] : T{}; }
    // One more than the last place set.
    std::size_t size() const { return m_values.size(); }

private:
    std::vector<T> m_values;
};

// The runs 1 to RunCount of a lap data record (counts limited as the charts limit them), with no
// lap left out.
RunSelection SelectionOfLapData(const TLapData& lapData);

// How text names a run: "run 2" for a lap file's run, "#12" for a library run.
std::string RunTag(RunSource source, int number);
// The same at the start of a sentence or a label: "Run 2", "#12".
std::string RunTagCapital(RunSource source, int number);

// A name field up to its first zero byte, as the lap file's names are compared and shown.
std::string NameUpToZero(const std::string& bytes);

}  // namespace kestrion
