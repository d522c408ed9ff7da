// The pipeline area's and the gallery's fixtures (real servers, the app's
// modules, My Art's scenes), compiled into this program too rather than
// written twice.
#include "pipeline/PipelineFixture.cpp"
#include "screens_myart/GalleryFixture.cpp"
