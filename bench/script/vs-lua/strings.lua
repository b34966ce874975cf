local n = 0
for r = 0, 19 do
  local parts = {}
  for i = 0, 19999 do parts[#parts + 1] = 'item' .. i .. ',' end
  local s = table.concat(parts)
  n = n + #s
end
print(n)
