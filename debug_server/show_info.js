// Shows one JSON view of the debug web server as a collapsible tree: one
// branch per list, one per record, each record's fields in a small table.
// The page's own query string (type and the view's parameters) is handed to
// getInfo unchanged; a page may set DEFAULT_INFO_TYPE for a missing type.
// The view pages hold only their head: debug_page.js gives them the shared
// look and frame, this script the tree.
"use strict";

(function () {
  // Past this many records a list starts closed, so big views stay quick to read.
  var OPEN_LIST_LIMIT = 100;

  function currentParameters() {
    var parameters = new URLSearchParams(window.location.search);
    if (!parameters.get("type") && typeof DEFAULT_INFO_TYPE === "string") {
      parameters.set("type", DEFAULT_INFO_TYPE);
    }
    return parameters;
  }

  // A field name without its ordering number: "02_current" reads "current".
  function shortName(field) {
    return field.replace(/^[0-9]+_/, "");
  }

  // The one-line summary of a record, so a closed record still reads whole:
  // "id: 201" for a label-value row, else "health: current=10, max=10, ...".
  function recordSummary(index, record) {
    var fields = Object.keys(record).filter(function (field) { return field !== "00_"; });
    var text = "#" + index + "  ";
    if (fields.length === 0) {
      return text + "(no fields)";
    }
    text += QuillmarshPage.plainText(record[fields[0]]) + ":";
    if (fields.length === 2) {
      return text + " ";
    }
    var parts = fields.slice(1, 7).map(function (field) {
      return shortName(field) + "=" + QuillmarshPage.plainText(record[field]);
    });
    return text + " " + parts.join(", ") + (fields.length > 7 ? ", ..." : "");
  }

  function recordNode(index, record) {
    var node = document.createElement("details");
    node.className = "record";
    var summary = document.createElement("summary");
    summary.textContent = recordSummary(index, record);
    var fields = Object.keys(record).filter(function (field) { return field !== "00_"; });
    if (fields.length === 2) {
      // A label-value row: the value, a link included, stands in the summary.
      summary.appendChild(QuillmarshPage.valueNode(String(record[fields[1]])));
    }
    node.appendChild(summary);
    var table = document.createElement("table");
    table.className = "record";
    Object.keys(record).forEach(function (field) {
      var row = table.insertRow();
      var name = row.insertCell();
      name.className = "field";
      name.textContent = field;
      var value = row.insertCell();
      value.className = "value";
      value.appendChild(QuillmarshPage.valueNode(String(record[field])));
    });
    node.appendChild(table);
    return node;
  }

  function listNode(name, records) {
    var node = document.createElement("details");
    node.className = "list";
    node.open = records.length <= OPEN_LIST_LIMIT;
    var summary = document.createElement("summary");
    summary.appendChild(document.createTextNode(name + " "));
    var count = document.createElement("span");
    count.className = "count";
    count.textContent = "(" + records.length + ")";
    summary.appendChild(count);
    node.appendChild(summary);
    records.forEach(function (record, index) {
      node.appendChild(recordNode(index, record));
    });
    return node;
  }

  function showTree(text) {
    var status = document.getElementById("status");
    var tree = document.getElementById("content");
    if (text === "") {
      status.textContent = "No data (unknown view or bad parameters).";
      return;
    }
    var data;
    try {
      data = JSON.parse(text);
    } catch (error) {
      // Values are not escaped beyond line feeds, so a quote in a value
      // leaves text that is no JSON: show it as it came.
      status.textContent = "The answer is not valid JSON; shown as text.";
      var raw = document.createElement("pre");
      raw.className = "raw";
      raw.textContent = text;
      tree.appendChild(raw);
      return;
    }
    var lists = Object.keys(data);
    status.textContent = lists.length === 0 ? "Empty view." : "";
    lists.forEach(function (name) {
      tree.appendChild(listNode(name, data[name]));
    });
  }

  QuillmarshPage.build();
  var parameters = currentParameters();
  document.title = "Quillmarsh: " + (parameters.get("type") || "view");
  QuillmarshPage.showParameters(parameters);
  QuillmarshPage.fetchText(parameters)
    .then(showTree)
    .catch(function (error) {
      document.getElementById("status").textContent = "Request failed: " + error;
    });
})();
