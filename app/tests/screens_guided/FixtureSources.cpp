// The picture screens' fixtures, compiled into this program too rather than
// written twice.
#include "screens_generate/GenerateFixture.cpp"
#include "screens_imageinput/ImageInputFixture.cpp"
