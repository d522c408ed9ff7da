// The pipeline area's fixture (real diffusion and cloud servers and the app's
// modules on them), compiled into this program too rather than written twice.
#include "pipeline/PipelineFixture.cpp"
