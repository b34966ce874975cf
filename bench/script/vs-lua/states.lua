-- String-keyed tables of states: entries made, looked up, changed, removed and walked, as a level
-- script keeps the state of each of its switches, doors and monsters by name.
local check = 0
for round = 0, 29 do
  local states = {}
  for i = 0, 1999 do states['door' .. i] = { open = i % 3 == 0, hits = 0, key = 'door' .. i } end
  for i = 0, 19999 do
    local name = 'door' .. ((i * 7 + round) % 2500)
    local s = states[name]
    if s ~= nil then
      s.hits = s.hits + 1
      if s.hits % 4 == 0 then s.open = not s.open end
    else
      check = (check + 1) % 1000003
    end
  end
  for i = 0, 999 do
    local name = 'door' .. ((i * 13) % 2000)
    local s = states[name]
    if s ~= nil and not s.open then states[name] = nil end
  end
  local open, hits = 0, 0
  for _, s in pairs(states) do
    if s.open then open = open + 1 end
    hits = hits + s.hits
  end
  check = (check * 31 + open * 1000 + hits) % 1000003
end
print(check)
