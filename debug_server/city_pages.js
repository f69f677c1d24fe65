// The city pages of the debug web server: the list of cities, one city
// (centre, population, stock, rooms, item claims, farm plots and links to its
// tasks), one room's furniture, a city's farm plots, and a city's open tasks
// and task log. Each page names itself in CITY_PAGE and reads "city_id" (and
// "room_id") from its own query string; each section is one JSON view shown
// as a table, with link values made links.
"use strict";

(function () {
  var parameters = new URLSearchParams(window.location.search);
  var cityId = parameters.get("city_id") || "";
  var roomId = parameters.get("room_id") || "";

  function link(target, label) {
    return "__link__" + target + "__name__" + label;
  }

  function cityLink(page, label) {
    return link(page + "?city_id=" + encodeURIComponent(cityId), label);
  }

  // A heading and the table of one view's list; "none" when the list is empty.
  function section(content, title, records, columns, cell) {
    var heading = document.createElement("h2");
    heading.textContent = title + " (" + records.length + ")";
    content.appendChild(heading);
    if (records.length === 0) {
      var none = document.createElement("div");
      none.className = "note";
      none.textContent = "none";
      content.appendChild(none);
      return;
    }
    content.appendChild(QuillmarshPage.table(columns, records, cell || function (record, column) {
      return record[column] === undefined ? "" : String(record[column]);
    }));
  }

  // The records of one list of a view; none for an empty answer.
  function view(type, extra, list) {
    var query = new URLSearchParams(extra);
    query.set("type", type);
    return QuillmarshPage.fetchView(query).then(function (data) {
      return data && data[list] ? data[list] : [];
    });
  }

  function cityQuery() {
    return { city_id: cityId };
  }

  var pages = {
    cities: function (content) {
      return view("cities_ids", {}, "cities").then(function (cities) {
        section(content, "Cities", cities, ["city_id", "pos"], function (record, column) {
          return column === "city_id" ? link("city.html?city_id=" + record.city_id, record.city_id) : record[column];
        });
      });
    },

    city: function (content) {
      var links = document.createElement("div");
      [["city_tasks.html", "Open tasks"], ["task_log.html", "Task log"], ["farm_plots.html", "Farm plots"]]
        .forEach(function (entry) {
          links.appendChild(QuillmarshPage.valueNode(cityLink(entry[0], entry[1])));
          links.appendChild(document.createTextNode(" "));
        });
      content.appendChild(links);
      return Promise.all([
        view("city_pos", cityQuery(), "pos"),
        view("population", cityQuery(), "population"),
        view("city_stocks", cityQuery(), "stocks"),
        view("rooms", cityQuery(), "info"),
        view("item_claims", cityQuery(), "claims")
      ]).then(function (lists) {
        var centre = document.createElement("div");
        centre.id = "city-centre";
        centre.textContent = "City " + cityId + ", centre " + (lists[0].length ? lists[0][0].pos : "unknown");
        content.insertBefore(centre, links);
        section(content, "Population", lists[1], ["01_name", "02_id", "03_job", "04_health", "05_stamina",
          "06_nutrition", "07_position", "08_behavior", "09_task_type", "10_task_class", "11_task"]);
        section(content, "Stock", lists[2], ["1_item_name", "2_item_stock", "3_carried", "4_stock_tile"]);
        section(content, "Rooms", lists[3], ["room_id", "room_type", "pos"], function (record, column) {
          return column === "room_id"
            ? link("room.html?city_id=" + encodeURIComponent(cityId) + "&room_id=" + record.room_id, record.room_id)
            : record[column];
        });
        section(content, "Item claims", lists[4], ["item_name", "item_id", "task_id"]);
      });
    },

    room: function (content) {
      return view("room", { city_id: cityId, room_id: roomId }, "info").then(function (furniture) {
        content.appendChild(QuillmarshPage.valueNode(cityLink("city.html", "City " + cityId)));
        section(content, "Furniture of room " + roomId, furniture, ["furniture", "count"]);
      });
    },

    farm_plots: function (content) {
      return QuillmarshPage.fetchView(new URLSearchParams({ type: "farm_plots", city_id: cityId }))
        .then(function (data) {
          content.appendChild(QuillmarshPage.valueNode(cityLink("city.html", "City " + cityId)));
          var plots = Object.keys(data || {});
          if (plots.length === 0) {
            section(content, "Farm plots", [], []);
          }
          plots.forEach(function (plotId) {
            section(content, "Farm plot " + plotId, data[plotId], ["plot_type", "tile"]);
          });
        });
    },

    city_tasks: function (content) {
      return view("city_tasks", cityQuery(), "tasks").then(function (tasks) {
        content.appendChild(QuillmarshPage.valueNode(cityLink("city.html", "City " + cityId)));
        // Subtasks follow their multi task: indent them under it.
        section(content, "Open tasks", tasks, ["id", "parent_id", "type", "class", "description", "pos", "cell"],
          function (record, column) {
            return column === "description" && record.parent_id ? "\u2003" + record.description : record[column];
          });
      });
    },

    task_log: function (content) {
      return view("task_log", cityQuery(), "tasks").then(function (tasks) {
        content.appendChild(QuillmarshPage.valueNode(cityLink("city.html", "City " + cityId)));
        section(content, "Task log", tasks, ["_order_count", "id", "parent_id", "creature", "type", "class",
          "description", "result", "start", "end", "pos"]);
      });
    }
  };

  var pageName = typeof CITY_PAGE === "string" && pages[CITY_PAGE] ? CITY_PAGE : "cities";
  var content = QuillmarshPage.build();
  document.title = "Quillmarsh: " + pageName + (cityId ? " " + cityId : "");
  if (pageName !== "cities") {
    QuillmarshPage.showParameters(parameters, pageName === "room" ? ["city_id", "room_id"] : ["city_id"]);
  }
  pages[pageName](content)
    .then(function () { QuillmarshPage.setStatus(""); })
    .catch(function (error) { QuillmarshPage.setStatus("Request failed: " + error); });
})();
