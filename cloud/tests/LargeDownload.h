#pragma once

// The largest object an upload may be, downloaded through its link while the
// server's resident memory is watched, and a download its client leaves
// midway: the storage cases of both backends share these.

#include "CloudProcess.h"

#include <string>

namespace tavelo::cloud::testing {

// Uploads the largest object allowed as `user`, downloads it whole and
// checks the bytes, the server's memory (which must stay far below the
// object's size) and that a download left midway frees its connection.
// `label` names the backend in the figure it prints.
void expectLargeDownloadStreamed(const CloudProcess& cloud, const Session& user,
                                 const std::string& label);

} // namespace tavelo::cloud::testing
