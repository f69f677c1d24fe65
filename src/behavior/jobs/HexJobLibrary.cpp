#include "behavior/jobs/HexJobLibrary.h"

#include "HexStringLibrary.h"

HexJobLibrary* HexJobLibrary::getInstance() {
    static HexJobLibrary job_library;
    return &job_library;
}

HexJobLibrary::HexJobLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_JOBS_FOLDER), "HexJobLibrary") {}

bool HexJobLibrary::hasDefinition(const std::string& name) const { return jobIds.contains(name); }

void HexJobLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    JobDef def;
    def.name = name;
    HexStringLibrary* strings = HexStringLibrary::getInstance();
    for (const auto& [taskClass, ignoredValue] : entries) {
        def.taskClasses.push_back(strings->addString(taskClass));
    }
    const uint64_t id = nextJobId;
    jobDefs.emplace(id, std::move(def));
    jobIds[name] = id;
    ++nextJobId;
}

uint64_t HexJobLibrary::getJobId(const std::string& name) const {
    auto found = jobIds.find(name);
    return found == jobIds.end() ? 0 : found->second;
}

const HexJobLibrary::JobDef& HexJobLibrary::getJobDef(uint64_t id) const {
    static const JobDef invalid_job_def;
    auto found = jobDefs.find(id);
    return found == jobDefs.end() ? invalid_job_def : found->second;
}
