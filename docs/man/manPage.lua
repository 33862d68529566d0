-- Makes one manual page out of docs/manual.md: keeps the level-2 part
-- whose identifier is the metadata field "part", turns its level-3 and
-- level-4 headings into the page's sections and subsections, puts a NAME
-- section ("name" and "purpose") first and a SEE ALSO section ("see")
-- last. Tables become definition lists and links their text, which read
-- better on a terminal.

local function text(meta)
  return meta and pandoc.utils.stringify(meta) or ""
end

-- The inlines of a table cell (a list of blocks), joined with spaces.
local function cellInlines(cell)
  local inlines = pandoc.List()
  for i, block in ipairs(cell) do
    if i > 1 then inlines:insert(pandoc.Space()) end
    if block.content then inlines:extend(block.content) end
  end
  return inlines
end

-- A table as a definition list: each row's first cell is the term; the
-- other cells, after their column's heading where there are several, the
-- definition.
local function tableAsList(tbl)
  local simple = pandoc.utils.to_simple_table(tbl)
  local items = pandoc.List()
  for _, row in ipairs(simple.rows) do
    local definition = pandoc.List()
    for column = 2, #row do
      local inlines = cellInlines(row[column])
      if #row > 2 then
        local heading = cellInlines(simple.headers[column])
        inlines = pandoc.List({pandoc.Strong(heading), pandoc.Str(":"),
                               pandoc.Space()}) .. inlines
      end
      definition:insert(pandoc.Para(inlines))
    end
    items:insert({cellInlines(row[1]), {definition}})
  end
  return pandoc.DefinitionList(items)
end

local shape = {
  Table = tableAsList,
  Link = function(link) return link.content end,
  Header = function(header)
    if header.level == 3 then
      header.level = 1
      header.content = {pandoc.Str(pandoc.text.upper(
        pandoc.utils.stringify(header.content)))}
    elseif header.level == 4 then
      header.level = 2
    end
    return header
  end,
}

function Pandoc(doc)
  local part = text(doc.meta.part)
  local kept = pandoc.List()
  local inside = false
  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" and block.level <= 2 then
      inside = block.level == 2 and block.identifier == part
    elseif inside then
      kept:insert(block)
    end
  end
  if #kept == 0 then error("manPage.lua: no part '" .. part .. "'") end
  local blocks = pandoc.List({
    pandoc.Header(1, "NAME"),
    pandoc.Para(text(doc.meta.name) .. " - " .. text(doc.meta.purpose)),
  })
  blocks:extend(pandoc.Pandoc(kept):walk(shape).blocks)
  blocks:insert(pandoc.Header(1, "SEE ALSO"))
  blocks:insert(pandoc.Para(text(doc.meta.see)))
  doc.blocks = blocks
  return doc
end
