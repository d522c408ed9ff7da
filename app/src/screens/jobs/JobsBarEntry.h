#pragma once

namespace Tavelo {

class BottomNagivation;

// Gives a screen's bottom bar the user's jobs: its badge counts the
// unfinished ones and its Jobs button opens the jobs sheet over that screen.
void attachJobsSheet(BottomNagivation* bar);

} // namespace Tavelo
