// The path page of one creature: its current route, searched afresh stage by
// stage from where it stands to where it is going, and the newest entries of
// its path log. Parameters: creature_id; start_pos and target_pos ("q,r,z")
// override the creature's position and its destination. The destination is
// the cell it is stepping to while it walks, else the newest target its
// movers logged.
"use strict";

(function () {
  // The newest log entries shown here; the whole log has a page of its own.
  var RECENT_ENTRIES = 60;
  var TARGET_LINE = /^new_target_(?:pos|location) = (\(-?\d+,-?\d+,-?\d+\))(?! valid = 0)/;

  function section(content, title) {
    var heading = document.createElement("h2");
    heading.textContent = title;
    content.appendChild(heading);
    var body = document.createElement("div");
    content.appendChild(body);
    return body;
  }

  function note(parent, text) {
    var node = document.createElement("p");
    node.className = "note";
    node.textContent = text;
    parent.appendChild(node);
  }

  function infoValue(info, label) {
    var rows = (info && info["01_info"]) || [];
    for (var i = 0; i < rows.length; ++i) {
      if (rows[i]["01_property"] === label) {
        return rows[i]["02_value"];
      }
    }
    return "";
  }

  // The newest target the creature's movers logged, "" when none.
  function loggedTarget(entries) {
    for (var i = entries.length - 1; i >= 0; --i) {
      var match = TARGET_LINE.exec(entries[i].info || "");
      if (match) {
        return match[1];
      }
    }
    return "";
  }

  function showRoute(body, data) {
    var stages = (data && data.path) || [];
    if (stages.length === 0) {
      note(body, "No route (the creature id or a position was not accepted).");
      return;
    }
    var steps = stages.filter(function (stage) { return stage["1_stage"] === "step"; }).length;
    var last = stages[stages.length - 1];
    note(body, steps > 0 ? "A local path of " + steps + " steps." : "Outcome: " + last["1_stage"] + " " +
      last["2_result"] + ".");
    body.appendChild(QuillmarshPage.table(["#", "stage", "result", "detail"], stages, function (stage, column) {
      return { "#": stage["0_"], stage: stage["1_stage"], result: stage["2_result"], detail: stage["3_detail"] }[column];
    }));
  }

  function showLog(body, creatureId, entries) {
    var all = document.createElement("a");
    all.href = "show_info.html?type=creature_path_log&creature_id=" + encodeURIComponent(creatureId);
    all.textContent = "the whole path log (" + entries.length + " entries)";
    var line = document.createElement("p");
    line.appendChild(document.createTextNode("Newest last; see "));
    line.appendChild(all);
    line.appendChild(document.createTextNode("."));
    body.appendChild(line);
    if (entries.length === 0) {
      note(body, "Nothing logged yet: logging starts with the first path log request, so reload in a moment.");
      return;
    }
    var recent = entries.slice(Math.max(0, entries.length - RECENT_ENTRIES));
    body.appendChild(QuillmarshPage.table(["order", "tick", "mover", "info"], recent, function (entry, column) {
      return { order: entry._order_count, tick: entry.tick, mover: entry.mover_id || "brain", info: entry.info }[column];
    }));
  }

  var content = QuillmarshPage.build();
  var shown = new URLSearchParams(window.location.search);
  QuillmarshPage.showParameters(shown, ["creature_id", "start_pos", "target_pos"]);
  var creatureId = (shown.get("creature_id") || "").trim();
  if (!/^\d+$/.test(creatureId)) {
    QuillmarshPage.setStatus("Enter a creature id.");
    return;
  }
  document.title = "Quillmarsh: path of " + creatureId;

  var ask = function (type) {
    var parameters = new URLSearchParams();
    parameters.set("type", type);
    parameters.set("creature_id", creatureId);
    return parameters;
  };
  var routeBody = section(content, "Current route");
  var logBody = section(content, "Recent path log");
  var info = null;
  var entries = [];

  QuillmarshPage.fetchView(ask("creature_info"))
    .then(function (data) {
      info = data;
      return QuillmarshPage.fetchView(ask("creature_path_log"));
    })
    .then(function (log) {
      entries = (log && log.path_log) || [];
      showLog(logBody, creatureId, entries);
      var position = QuillmarshPage.plainText(infoValue(info, "position"));
      var start = QuillmarshPage.positionParameter(shown.get("start_pos") || position);
      var target = QuillmarshPage.positionParameter(shown.get("target_pos") ||
        QuillmarshPage.plainText(infoValue(info, "move_target")) || loggedTarget(entries));
      if (!start) {
        QuillmarshPage.setStatus("Creature " + creatureId + " is not known, or start_pos is not q,r,z.");
        return null;
      }
      if (!target) {
        QuillmarshPage.setStatus("Creature " + creatureId + " at " + position + " has no destination; " +
          "enter a target_pos to search a route.");
        note(routeBody, "No destination.");
        return null;
      }
      QuillmarshPage.setStatus("Route of creature " + creatureId + " from (" + start + ") to (" + target + ").");
      var parameters = ask("debug_path");
      parameters.set("start_pos", start);
      parameters.set("target_pos", target);
      return QuillmarshPage.fetchView(parameters).then(function (data) {
        showRoute(routeBody, data);
      });
    })
    .catch(function (error) {
      QuillmarshPage.setStatus("Request failed: " + error);
    });
})();
