/*
 * Deletes one run from the record in memory by closing the gap slot by slot, then lowers the run
 * count and marks the record as changed.
 */
#include "lapdata/RunDeletion.h"

namespace kestrion {

bool DeleteRun(TLapData& data, int run)
{
    if (run < 1 || run > data.RunCount || data.RunCount > kMaxRuns)
        return false;
    if (data.RunCount == 1) {
        ClearLapData(data);
        return true;
    }
    // Ascending order reads each slot before it is overwritten: deleting run 3 copies 4 to 3, then
    // 5 to 4. For the last slot nothing is copied.
    for (int k = run + 1; k <= kMaxRuns; ++k) {
        for (int lap = 1; lap <= kMaxLaps; ++lap)
            data.Speed(lap, k - 1) = data.Speed(lap, k);
    }
    for (int lap = 1; lap <= kMaxLaps; ++lap)
        data.Speed(lap, kMaxRuns) = Real{};
    for (int k = run + 1; k <= kMaxRuns; ++k)
        data.Laps(k - 1) = data.Laps(k);
    data.Laps(kMaxRuns) = 0;
    for (int k = run + 1; k <= kMaxRuns; ++k)
        data.Driver(k - 1).Assign(data.Driver(k).View());
    data.Driver(kMaxRuns).length = 0;
    for (int k = run + 1; k <= kMaxRuns; ++k)
        data.Setup(k - 1).Assign(data.Setup(k).View());
    data.Setup(kMaxRuns).length = 0;
    --data.RunCount;
    data.Status = kStatusChanged;
    return true;
}

}  // namespace kestrion
