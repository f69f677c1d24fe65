/*
 * Turns parsed job blocks into numbered definitions and answers lookups by name or id. A name
 * leads through jobIds to an id, and the id through jobDefs to the definition, so both maps must
 * be filled together.
 */
#include "behavior/jobs/HexJobLibrary.h"

#include "HexDefinitionMessages.h"

#include "HexStringLibrary.h"

#include <stdexcept>

HexJobLibrary* HexJobLibrary::getInstance() {
    static HexJobLibrary job_library;
    return &job_library;
}

HexJobLibrary::HexJobLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_JOBS_FOLDER), "HexJobLibrary") {
    HexDefinitionMessages::set("HexJobLibrary", {"Error. Duplicate job name %s.", "Error. Failed to parse job %s"});
}

bool HexJobLibrary::hasDefinition(const std::string& name) const { return jobIds.contains(name); }

void HexJobLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    JobDef def;
    def.name = name;
    HexStringLibrary* strings = HexStringLibrary::getInstance();
    for (const auto& [taskClass, value] : entries) {
        // A line is a task class alone; "KEY: value" is no line of a job.
        if (!value.empty()) throw std::runtime_error("Error. Unknown property " + taskClass + ".");
        def.taskClasses.push_back(strings->addString(taskClass));
    }
    // Registration starts only after every line has been accepted, so a throw above leaves both
    // maps and the id counter untouched.
    const uint64_t id = nextJobId;
    jobDefs.emplace(id, std::move(def));
    jobIds[name] = id;
    ++nextJobId;
}

// Ids start at 1, which leaves 0 free to mean that no job has this name.
uint64_t HexJobLibrary::getJobId(const std::string& name) const {
    auto found = jobIds.find(name);
    return found == jobIds.end() ? 0 : found->second;
}

const HexJobLibrary::JobDef& HexJobLibrary::getJobDef(uint64_t id) const {
    // Static, so the reference returned for an unknown id stays valid after the call.
    static const JobDef invalid_job_def;
    auto found = jobDefs.find(id);
    return found == jobDefs.end() ? invalid_job_def : found->second;
}
