#pragma once

namespace kestrion::testing {

// Points XDG_DATA_HOME at a fresh folder of this test process, removed when it ends, so that the
// run library that every import records into is never the user's own. A test that looks at the
// library sets its own folder.
void IsolateDataHome();

}  // namespace kestrion::testing
