// The gallery's fixture (My Art's scenes and artworks on the real servers),
// compiled into this program too rather than written twice.
#include "screens_myart/GalleryFixture.cpp"
