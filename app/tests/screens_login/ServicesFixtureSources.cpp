// The services area's fixture (a real cloud server and the modules on it),
// compiled into this program too rather than written a second time.
#include "services/ServicesFixture.cpp"
