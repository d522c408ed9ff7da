// The generation screens' fixture and the pipeline's (real servers and the
// modules on them), compiled into this program too rather than written twice.
#include "pipeline/PipelineFixture.cpp"
#include "screens_generate/GenerateFixture.cpp"
