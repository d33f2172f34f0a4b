// What a test of the run starts from: a temporary folder for the old installation (src) and the target (dst),
// the data module, the scripted operator and the run on them.
#pragma once

#include <string>

#include "FbTestDb.h"
#include "ScriptedOperator.h"
#include "core/run/Upgrade.h"
#include "db/DataModule.h"

namespace testsupport {

struct RunSetup {
    TempDir tmp;
    std::string src, dst;
    db::TDM dm;
    ScriptedOperator op;
    core::Upgrade up{dm, op};
};

}  // namespace testsupport
