#include "cli/Verbs.h"

#include "cli/AdaptersVerb.h"
#include "cli/ConfigureVerb.h"
#include "cli/ChoicesVerb.h"
#include "cli/IdentifyVerb.h"
#include "cli/ProvisionVerb.h"
#include "cli/RecordVerb.h"
#include "cli/RestoreVerb.h"
#include "cli/TftpServeVerb.h"
#include "cli/UpdateVerb.h"

std::vector<std::unique_ptr<Verb>> AllVerbs()
{
    // Filled by push_back because an initializer list would have to copy its elements, and a
    // unique_ptr can only be moved.
    std::vector<std::unique_ptr<Verb>> verbs;
    // Each verb adds one line here.
    verbs.push_back(std::make_unique<AdaptersVerb>());
    verbs.push_back(std::make_unique<IdentifyVerb>());
    verbs.push_back(std::make_unique<ConfigureVerb>());
    verbs.push_back(std::make_unique<ChoicesVerb>());
    verbs.push_back(std::make_unique<RestoreVerb>());
    verbs.push_back(std::make_unique<TftpServeVerb>());
    verbs.push_back(std::make_unique<UpdateVerb>());
    verbs.push_back(std::make_unique<ProvisionVerb>());
    verbs.push_back(std::make_unique<RecordVerb>());
    return verbs;
}
