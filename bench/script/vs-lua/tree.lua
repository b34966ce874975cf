-- A tree of nested objects (a level's scene: each node its value, its tag and two children or
-- null) built once and walked recursively, frame after frame: its values summed, its depth found.
local made = 0
local function build(depth)
  made = made + 1
  local node = { value = made % 13, left = nil, right = nil, tag = 'n' .. (made % 4) }
  if depth > 0 then node.left = build(depth - 1); node.right = build(depth - 1) end
  return node
end
local root = build(12)
local function sum(node)
  if node == nil then return 0 end
  local s = node.value
  if node.tag == 'n1' then s = s + 2 end
  return s + sum(node.left) + sum(node.right)
end
local function count(node, d)
  if node.left == nil then return d end
  local a = count(node.left, d + 1)
  local b = count(node.right, d + 1)
  return a > b and a or b
end
local check = 0
for i = 0, 99 do check = (check * 3 + sum(root) + count(root, 0)) % 1000003 end
print(check)
