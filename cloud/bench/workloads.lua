-- The requests of one workload of workloads.sh, for wrk:
--   wrk ... -s workloads.lua URL -- WORKLOAD SEED_DIR [TOKEN]
-- WORKLOAD: get, feed, feed-after, sign-in, sign-up. SEED_DIR holds what
-- tavelo_cloud_bench_seed wrote (ids.txt, cursors.txt) and sign-in.json.
-- done() prints one line: "RESULT <requests/s> <p99 ms> <failed requests>".

local workload, seedDir, token
local lines = {}
local counter = 0
local threads = 0

-- Each thread walks the lists from a place of its own.
function setup(thread)
    threads = threads + 1
    thread:set("start", threads * 7919)
end

local function readLines(path)
    local out = {}
    for line in io.lines(path) do
        out[#out + 1] = line
    end
    return out
end

local function readFile(path)
    local file = assert(io.open(path, "r"))
    local text = file:read("*a")
    file:close()
    return text
end

local feedFirstPage = '{"collection":"artworks","where":[{"field":"publish","value":true}],'
    .. '"orderBy":{"field":"create_date","descending":true},"limit":20}'

function init(args)
    workload, seedDir, token = args[1], args[2], args[3]
    wrk.headers["Content-Type"] = "application/json"
    if token then
        wrk.headers["Authorization"] = "Bearer " .. token
    end
    if workload == "get" then
        lines = readLines(seedDir .. "/ids.txt")
    elseif workload == "feed-after" then
        lines = readLines(seedDir .. "/cursors.txt")
    elseif workload == "sign-in" then
        wrk.method, wrk.path, wrk.body = "POST", "/v1/auth/signIn", readFile(seedDir .. "/sign-in.json")
    elseif workload == "sign-up" then
        wrk.method, wrk.path, wrk.body = "POST", "/v1/auth/signInAnonymously", "{}"
    elseif workload == "feed" then
        wrk.method, wrk.path, wrk.body = "POST", "/v1/query", feedFirstPage
    else
        error("unknown workload " .. tostring(workload))
    end
    counter = start % math.max(1, #lines)
end

function request()
    if workload == "get" then
        counter = counter % #lines + 1
        return wrk.format("GET", "/v1/documents/artworks/" .. lines[counter])
    elseif workload == "feed-after" then
        counter = counter % #lines + 1
        return wrk.format("POST", "/v1/query", nil, lines[counter])
    end
    return wrk.format()
end

function done(summary, latency, requests)
    local failed = summary.errors.connect + summary.errors.read + summary.errors.write
        + summary.errors.status + summary.errors.timeout
    io.write(string.format("RESULT %.0f %.2f %d\n", summary.requests / (summary.duration / 1e6),
        latency:percentile(99) / 1000, failed))
end
