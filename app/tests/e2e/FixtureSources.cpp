// The fixtures of the pipeline and viewer areas (real diffusion and cloud
// servers, the app's modules on them, the viewer's scenes and test doubles),
// compiled into this program too rather than written twice.
#include "pipeline/PipelineFixture.cpp"
#include "screens_viewer/ViewerFixture.cpp"
