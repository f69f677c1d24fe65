// The jobs of "../data/jobs": which kinds of city task a creature holding a
// job may execute. Each block of a job file is one job, named by the block;
// each line's key names one task class (the value after a colon is ignored)
// and is kept as its interned string id, a repeated key kept again. Jobs get
// ids from 1 in load order: files in sorted path order, blocks in name order.
//
// The room definitions of the city library and the loadouts turn job names
// into ids while they load, so the jobs load before them. Loaded through the
// shared loading pattern (HexDefinitionLibrary); a failed block leaves
// nothing behind and takes no id.
//
// Threads: loaded once on the main thread before any world exists; read
// afterwards from any thread without locks.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class HexJobLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_JOBS_FOLDER = "../data/jobs";

    struct JobDef {
        std::string name;                  // the block name
        std::vector<uint64_t> taskClasses; // string ids of the task classes, in file order
    };

    // The process-wide library, made empty on first use.
    static HexJobLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexJobLibrary();

    // Id of the job of that name; 0 when none.
    uint64_t getJobId(const std::string& name) const;
    // The job's definition; an empty one (no name, no task classes) for an id
    // that names no job, 0 included.
    const JobDef& getJobDef(uint64_t id) const;
    // Every job by ascending id.
    const std::map<uint64_t, JobDef>& getAllJobs() const { return jobDefs; }

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t nextJobId = 1;                  // id of the next registered job
    std::map<std::string, uint64_t> jobIds;  // job name -> job id
    std::map<uint64_t, JobDef> jobDefs;      // job id -> definition
};
