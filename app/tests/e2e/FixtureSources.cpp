// The pipeline area's fixture (real diffusion and cloud servers), compiled
// into this program too rather than written twice.
#include "pipeline/PipelineFixture.cpp"
