-- Builds a man page from sections of the guides, so that each fact is written once.
--
-- A div with the attributes `include` (a guide, relative to this page's source) and
-- `section` (the identifier of one of its headings) is replaced by that section's
-- content: everything after the heading up to the next heading of the same or a higher
-- level. The section's own heading is left out (the page gives its own) and its
-- subsections become the page's level-2 headings; with `heading="keep"` the heading
-- stays, as a level-2 heading, and the subsections go one level below it; with
-- `subsections="leave"` the section ends at its first subsection. Pictures are left out
-- and links keep only their text, since a man page can show neither (a link to a section
-- the page holds names its heading there); literal lines are folded to the page.

local function directory_of(path)
  return path:match("^(.*)/[^/]*$") or "."
end

local source_directory = directory_of(PANDOC_STATE.input_files[1] or ".")
local guides = {}

local function read_guide(name)
  if not guides[name] then
    local path = source_directory .. "/" .. name
    local file = assert(io.open(path, "r"), "cannot read " .. path)
    guides[name] = pandoc.read(file:read("a"), "markdown-smart").blocks
    file:close()
  end
  return guides[name]
end

local function section_of(name, identifier, keep_heading, leave_subsections)
  local blocks = read_guide(name)
  local shift = keep_heading and 2 or 1
  local taken, level = {}, nil
  for _, block in ipairs(blocks) do
    if level then
      if block.t == "Header" and (block.level <= level or leave_subsections) then break end
      if block.t == "Header" then
        block = block:clone()
        block.level = block.level - level + shift
      end
      taken[#taken + 1] = block
    elseif block.t == "Header" and block.identifier == identifier then
      level = block.level
      if keep_heading then
        local heading = block:clone()
        heading.level = 2
        taken[#taken + 1] = heading
      end
    end
  end
  assert(level, name .. " has no section #" .. identifier)
  return taken
end

local plain = {
  Image = function() return {} end,
}

-- A picture that the text before it leads in to with a colon ("... is this picture:") leaves
-- that text pointing at nothing in a man page; such a place is marked with a roff comment,
-- which tests/man_pages_test.sh looks for.
local function marked_lead_ins(blocks)
  local kept = {}
  for i, block in ipairs(blocks) do
    local previous = blocks[i - 1]
    if block.t == "Para" and #block.content == 1 and block.content[1].t == "Image" and
        previous and previous.t == "Para" and
        pandoc.utils.stringify(previous):match(":%s*$") then
      kept[#kept + 1] = pandoc.RawBlock("man", '.\\" QV-PICTURE-LEFT-OUT after a lead-in: ' ..
        pandoc.utils.stringify(block))
    end
    kept[#kept + 1] = block
  end
  return kept
end

local function without_empty_paragraphs(blocks)
  local kept = {}
  for _, block in ipairs(blocks) do
    if not (block.t == "Para" and #block.content == 0) then kept[#kept + 1] = block end
  end
  return kept
end

-- Where each section of a guide stands in the page: its identifier, and the heading it
-- stands under there (its own, or the page's where its own is left out).
local headings = {}

local function include_section(div, under)
  local name, identifier = div.attributes.include, div.attributes.section
  local keep = div.attributes.heading == "keep"
  local section = section_of(name, identifier, keep, div.attributes.subsections == "leave")
  headings[identifier] = keep and section[1].content or under
  for _, block in ipairs(section) do
    if block.t == "Header" then headings[block.identifier] = block.content end
  end
  local blocks = pandoc.Div(marked_lead_ins(section)):walk(plain).content
  return without_empty_paragraphs(blocks)
end

local function include_sections(document)
  local blocks, under = {}, nil
  for _, block in ipairs(document.blocks) do
    if block.t == "Div" and block.attributes.include then
      for _, b in ipairs(include_section(block, under)) do blocks[#blocks + 1] = b end
    else
      if block.t == "Header" then
        under = block.content
        headings[block.identifier] = block.content
      end
      blocks[#blocks + 1] = block
    end
  end
  document.blocks = blocks
  return document
end

-- A link keeps only its text, since a man page cannot follow it. One to a section that the
-- page holds names the heading it stands under in the page; in "(see X)" with a section the
-- page lacks, the parenthesis is left out, since it would point at nothing.
local function blank(inline) return inline.t == "Space" or inline.t == "SoftBreak" end

local function cross_references(inlines)
  local kept = {}
  for i, inline in ipairs(inlines) do
    if inline.t ~= "Link" then
      if not (inline.t == "Str" and inline.text == "") then kept[#kept + 1] = inline end
    else
      local identifier = inline.target:match("#(.+)$")
      local heading = identifier and headings[identifier]
      local after = inlines[i + 1]
      if heading then
        for _, word in ipairs(heading) do kept[#kept + 1] = word end
      elseif #kept >= 2 and blank(kept[#kept]) and kept[#kept - 1].t == "Str" and
          kept[#kept - 1].text == "(see" and after and after.t == "Str" and
          after.text:sub(1, 1) == ")" then
        kept[#kept] = nil
        kept[#kept] = nil
        if kept[#kept] and blank(kept[#kept]) then kept[#kept] = nil end
        after.text = after.text:sub(2)
      else
        for _, word in ipairs(inline.content) do kept[#kept + 1] = word end
      end
    end
  end
  return kept
end

-- The longest word of each column, in characters: a column narrower than that makes troff
-- warn ("can't break line") and run the word into the next column.
local function longest_words(table)
  local longest = {}
  for i = 1, #table.colspecs do longest[i] = 0 end
  local function measure(row)
    for i, cell in ipairs(row.cells) do
      for word in pandoc.utils.stringify(cell.contents):gmatch("%S+") do
        longest[i] = math.max(longest[i], utf8.len(word) or #word)
      end
    end
  end
  for _, row in ipairs(table.head.rows) do measure(row) end
  for _, body in ipairs(table.bodies) do
    for _, row in ipairs(body.body) do measure(row) end
  end
  return longest
end

-- The man writer gives a table's columns their share of 70 characters and adds 3
-- between columns, which overflows the 80-column terminal's page; the shares are scaled
-- so that columns and gaps fit 65, and each column is made at least as wide as its longest
-- word, the others sharing what is left in their proportions.
local function fit_table(table)
  local columns = #table.colspecs
  for _, colspec in ipairs(table.colspecs) do
    if type(colspec[2]) ~= "number" then return nil end  -- widths left to tbl
  end
  local longest = longest_words(table)
  local room = 65 - 3 * (columns - 1)
  local widths, fixed = {}, {}
  repeat
    local free_room, free_share = room, 0
    for i, colspec in ipairs(table.colspecs) do
      if fixed[i] then free_room = free_room - longest[i] else free_share = free_share + colspec[2] end
    end
    local changed = false
    for i, colspec in ipairs(table.colspecs) do
      if not fixed[i] then
        widths[i] = free_share > 0 and free_room * colspec[2] / free_share or 0
        if widths[i] < longest[i] then
          fixed[i], changed = true, true
        end
      else
        widths[i] = longest[i]
      end
    end
  until not changed
  for i, colspec in ipairs(table.colspecs) do
    table.colspecs[i] = {colspec[1], math.max(widths[i], longest[i]) / 70}
  end
  return table
end

-- A literal line wider than the page is folded at a blank, the rest indented by four more
-- blanks: pandoc's man pages set a code block 7 columns in from the text, itself 7 columns
-- in, so at 80 columns a line has 64 (less in a list, by the list's indentation). A blank
-- outside square brackets is taken first, so that an option stays with its value.
local function folded(line, width)
  local indent = line:match("^ *")
  local lines = {}
  while utf8.len(line) > width do
    local cut, cut_outside, depth = nil, nil, 0
    for at = #indent + 2, #line do
      local c = line:sub(at, at)
      if c == "[" then depth = depth + 1 elseif c == "]" then depth = depth - 1 end
      if c == " " and utf8.len(line:sub(1, at - 1)) <= width then
        cut = at
        if depth == 0 then cut_outside = at end
      end
    end
    cut = cut_outside or cut
    if not cut then break end
    lines[#lines + 1] = line:sub(1, cut - 1)
    line = indent .. "    " .. line:sub(cut + 1)
  end
  lines[#lines + 1] = line
  return table.concat(lines, "\n")
end

local function fold_code(width)
  return function(block)
    local text = {}
    for line in (block.text .. "\n"):gmatch("(.-)\n") do text[#text + 1] = folded(line, width) end
    block.text = table.concat(text, "\n")
    return block
  end
end

-- Each code block folded to what its indentation leaves of 64 columns: 4 less a list level.
local function fold_within(blocks, width)
  for i, block in ipairs(blocks) do
    if block.t == "CodeBlock" then
      blocks[i] = fold_code(width)(block)
    elseif block.t == "BulletList" or block.t == "OrderedList" then
      for _, item in ipairs(block.content) do fold_within(item, width - 4) end
      blocks[i] = block
    elseif block.t == "Div" or block.t == "BlockQuote" then
      fold_within(block.content, block.t == "Div" and width or width - 4)
      blocks[i] = block
    end
  end
  return blocks
end

local function fold_code_blocks(document)
  document.blocks = fold_within(document.blocks, 64)
  return document
end

-- No hyphenation: it would split file names, settings and code words across lines. And
-- ragged right: without hyphenation, justified lines in a table's narrow columns cannot be
-- adjusted (troff warns) and the page's other lines get wide gaps.
local function without_hyphenation(document)
  table.insert(document.blocks, 1, pandoc.RawBlock("man", ".nh\n.ad l"))
  return document
end

-- Sections first, so that the tables they bring are fitted too.
return {{Pandoc = include_sections}, {Inlines = cross_references}, {Table = fit_table},
        {Pandoc = fold_code_blocks},
        {Pandoc = without_hyphenation}}
