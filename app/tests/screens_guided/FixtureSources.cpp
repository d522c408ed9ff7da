// The picture screens' fixtures (and the pipeline's, for the jobs on real
// servers), compiled into this program too rather than written twice.
#include "pipeline/PipelineFixture.cpp"
#include "screens_generate/GenerateFixture.cpp"
#include "screens_imageinput/ImageInputFixture.cpp"
