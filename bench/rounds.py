"""The runs that scripts/bench.sh timed in rounds (one hyperfine JSON file a round), merged per
command: timings(DIR) gives {name: {"min", "median", "max"}} in seconds."""
import glob
import json
import statistics


def timings(directory):
    times = {}
    for path in glob.glob(directory + "/*.json"):
        for result in json.load(open(path))["results"]:
            times.setdefault(result["command"], []).extend(result["times"])
    return {name: {"min": min(t), "median": statistics.median(t), "max": max(t)}
            for name, t in times.items()}
