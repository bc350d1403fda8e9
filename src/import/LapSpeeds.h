#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lapdata/ProgramState.h"
#include "lapdata/Real.h"

namespace kestrion {

inline constexpr const char* kSpeedWorkFile = "speed.dat";
inline constexpr const char* kSpeedTraceFile = "Speed2.Txt";

// The speed in mph of a car that moved from previous to current (current > previous) in one
// record interval of 1/15 s, with LapUnits and TrackLength of state; each of the five steps is
// stored as a Real. Throws ArithmeticError when LapUnits is 0 or a step overflows a Real.
Real SampleSpeed(std::int32_t current, std::int32_t previous, const ProgramState& state);
// The same for a step of step units (current - previous).
Real SampleSpeedOfStep(std::int64_t step, const ProgramState& state);

// Turns the position work file named by fileName (values last record first) into one average
// speed per completed lap in "speed.dat" in ProgramDir (and "Speed2.Txt" with DiagnosticsOn),
// deletes the position work file and sets fileName to the speed file's path. A lap without a
// sample gives a zero Real. Throws IoError (work files then stay) and ArithmeticError.
void BuildLapSpeeds(std::string& fileName, const ProgramState& state);

// The sum of a lap's sample speeds, stored as a Real after every addition. Add(s) gives exactly
// the Real of Real::FromExtended(Sum().Value() + s.Value()), but adds the two 40-bit significands
// in integers whenever the extended addition is exact (exponents at most 23 apart), which is every
// addition of a real lap: an import adds one sample for every record of the replay.
class LapSpeedSum {
public:
    // A Real greater than 0 taken apart: value = significand x 2^(exponent - 168), with the
    // leading bit of the significand at bit 39 and exponent the Real's exponent byte.
    struct Parts {
        std::uint64_t significand = 0;
        int exponent = 0;
    };
    static Parts Split(const Real& r)
    {
        std::uint64_t fraction = std::uint64_t{r.bytes[5] & 0x7Fu} << 32;
        for (int i = 4; i >= 1; --i)
            fraction |= std::uint64_t{r.bytes[i]} << (8 * (i - 1));
        return {kLeadingBit | fraction, r.bytes[0]};
    }

    // s must be greater than 0. Throws ArithmeticError when the sum overflows a Real.
    void Add(const Real& s) { Add(Split(s)); }
    void Add(Parts s)
    {
        if (!Grow(Growth(s, m_sum.exponent)))
            m_sum = Added(m_sum, s);
    }

    // Mostly the sum is larger than s and stays within its power of two: its significand then
    // grows by s's significand shifted to the sum's last place and rounded there. Growth gives
    // that amount for a sum of the given exponent (0 when s is not 1 to 23 powers of two below
    // it), and Grow adds it unless the sum would leave its power of two (then it returns false
    // and adds nothing). A caller that adds one s again and again can keep the growth for the
    // sum's exponent: Add(s) is Grow(Growth(s, Exponent())) or, when that fails, the full sum.
    static std::uint64_t Growth(Parts s, int sumExponent)
    {
        const int shift = sumExponent - s.exponent;
        if (shift < 1 || shift > kMaxExactShift)
            return 0;
        return (s.significand + (std::uint64_t{1} << (shift - 1))) >> shift;
    }
    bool Grow(std::uint64_t growth)
    {
        const std::uint64_t sum = m_sum.significand + growth;
        if (growth == 0 || sum >= (kLeadingBit << 1))
            return false;
        m_sum.significand = sum;
        return true;
    }
    int Exponent() const { return m_sum.exponent; }

    Real Sum() const { return Joined(m_sum); }

private:
    static constexpr int kSignificandBits = 40;
    static constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << (kSignificandBits - 1);
    // Up to this distance of the exponents the sum of two significands fits the 64 bits of an
    // extended significand, so the extended addition is exact.
    static constexpr int kMaxExactShift = 64 - kSignificandBits - 1;

    static Parts Added(Parts sum, Parts s);
    static Real Joined(Parts parts);

    Parts m_sum;  // all zero for a zero sum
};

// One lap's sample speeds summed in driving order, as the lap speed builder sums them, and the
// lap's mean when it closes. Reads LapUnits and TrackLength of state, which must outlive it.
//
// SampleSpeed depends on nothing but the step for one track, and the steps of a replay take few
// values (a car covers about the same distance in every 1/15 s), so each step's speed is computed
// once and then looked up, together with the growth it gives the lap sum at the sum's present
// exponent, which stays the same for many samples.
class LapSampler {
public:
    explicit LapSampler(const ProgramState& state) : m_state(state) {}

    // A forward step of step units (at least 1). Its sample counts when its speed is above 0.
    // Throws ArithmeticError as SampleSpeed does and when the sum overflows a Real.
    void AddStep(std::uint32_t step)
    {
        Entry& s = Of(step);
        if (s.speed.exponent == 0)
            return;
        if (s.growthExponent != m_sum.Exponent()) {
            s.growth = LapSpeedSum::Growth(s.speed, m_sum.Exponent());
            s.growthExponent = m_sum.Exponent();
        }
        if (!m_sum.Grow(s.growth))
            m_sum.Add(s.speed);
        ++m_count;
    }

    // The mean of the lap's samples (a zero Real for a lap without one, so that later laps keep
    // their numbers); the next step starts a new lap. The count is wide, so a very long lap is
    // averaged over its true number of samples.
    Real CloseLap();

private:
    struct Entry {
        LapSpeedSum::Parts speed;  // exponent 0 when the speed is not above 0 and is not counted
        std::uint64_t growth = 0;
        std::uint32_t step = 0;  // 0: empty, since a forward step is at least 1
        std::int32_t growthExponent = -1;
    };

    Entry& Of(std::uint32_t step)
    {
        Entry& entry = m_entries[step % m_entries.size()];
        if (entry.step != step)
            Fill(entry, step);
        return entry;
    }
    void Fill(Entry& entry, std::uint32_t step);

    const ProgramState& m_state;
    std::array<Entry, 512> m_entries{};
    LapSpeedSum m_sum;
    std::uint64_t m_count = 0;
};

}  // namespace kestrion
