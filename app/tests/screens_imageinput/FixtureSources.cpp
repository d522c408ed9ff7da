// The generation screens' fixture, compiled into this program too rather
// than written twice.
#include "screens_generate/GenerateFixture.cpp"
